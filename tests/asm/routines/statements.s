! Several statements on a line, numeric labels used again and again, and expressions of '.'.
	n = 8
	mov	#n,r2 ; mov #0,r3
1:	add	r2,r3 ; dt r2
	bf	1b
1:	bra	1f ; nop
	nop
1:	bra	1b
	nop
	mov.w	@(6,pc),r0
	bra	2f
	nop
	.word	0x1234
2:	mov.l	@(4,pc),r1	! a byte displacement from this instruction
	rts
	 nop
	.align 2
	.long 0xCAFEF00D
here:	.long	. - here, here
# a remark line
	.word	(here - 1b) >> 1, -(n*3)%5, ~0 & 0xFF ^ 0x0F
	n = n + 1
	.byte	n
