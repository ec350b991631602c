! Reads and sets a flag in a block of I/O registers through GBR.
	.equ	STATUS, 0x10
	.set	FLAGS, STATUS+2
set_flag:
	stc	gbr,r1
	mov.l	.Lio,r0
	ldc	r0,gbr
	mov.b	@(STATUS,gbr),r0
	tst	#0x80,r0
	bt	1f
	mov.w	@(FLAGS,gbr),r0
	or	#(1<<5)|3,r0
	mov.w	r0,@(FLAGS,gbr)
	mov.l	@(4*2,r4),r2
	mov.b	r0,@(-(-3),r4)
1:	ldc	r1,gbr
	rts
	nop
	.p2align 2
.Lio:	.long	0x05FE0000
