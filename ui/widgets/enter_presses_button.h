#pragma once

class QPushButton;

// Makes the button answer Enter and the keypad's Enter, while it has the focus, as it answers
// Space: it is clicked. It stays what it was otherwise: a button that is no default button does
// not take Enter pressed in other controls.
void MakeEnterPressButton(QPushButton* button);
