! A hook that saves its registers, calls a routine nearby and one through a pointer, and
! returns. The constants are written as GNU as takes them: labels on .long after .align.
	.section .text
	.globl	hook
hook:
	sts.l	pr,@-r15
	mov.l	r14,@-r15
	mov.l	.Lbuffer,r4
	mov.l	.Lcount,r5
	bsr	clear_longs
	nop
	mov.l	.Lhandler,r0
	jsr	@r0
	mov	r4,r14		! runs in the delay slot
	mov.l	@r15+,r14
	lds.l	@r15+,pr
	rts
	nop
	.align	2
.Lbuffer:	.long	0x06080000
.Lcount:	.long	64
.Lhandler:	.long	handler
clear_longs:
	mov	#0,r0
.Lloop:	mov.l	r0,@r4
	dt	r5
	bf/s	.Lloop
	add	#4,r4
	rts
	nop
handler:
	rts
	mov	#1,r0
