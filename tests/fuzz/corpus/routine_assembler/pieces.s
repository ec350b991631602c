! Pieces placed by .at, a pool at the end of each, and what a patch expects.
	.expect 0x06004010, "B3F6 0009"
	.at 0x06004010
	bsr hook
	nop
	.at 0x06004F00
hook:	mov.l #0x0607F000,r1
	mov.l @r1,r0
	add #1,r0
	bra 0x06004800
	mov.l r0,@r1
	.at 0x06004F41
	.byte 1
	.org 3
	.byte 2
