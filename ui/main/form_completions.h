#pragma once

#include <QStringList>

// The syntax of every instruction form whose name starts with the prefix (either case), in the
// catalogue's order, as the catalogue writes it, without the mark that points to a page's
// remark: "MAC.W @Rm +, @Rn +" and "MAC.L @Rm +, @Rn +" for "mac". Empty for an empty prefix.
QStringList FormsNamedFrom(const QString& prefix);
