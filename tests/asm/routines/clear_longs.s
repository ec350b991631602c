! Clears r5 longwords from r4 on: a counted loop whose last step sits in the delay slot.
	.text
	.global clear_longs
	.type clear_longs, @function
clear_longs:
	mov	#0,r0
1:	mov.l	r0,@r4
	dt	r5
	bf/s	1b
	add	#4,r4
	rts
	nop
	.size clear_longs, .-clear_longs
