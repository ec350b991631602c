! Goes to one of three cases by r4, through a table of offsets from the code after braf.
dispatch:
	mov	#3,r1
	cmp/hs	r1,r4
	bt	.Lout
	mova	.Ltable,r0
	shll	r4
	mov.w	@(r0,r4),r1
	braf	r1
	nop
.Lbase:
	.align	2
.Ltable:
	.word	.Lcase0-.Lbase, .Lcase1-.Lbase, .Lcase2-.Lbase
.Lcase0:
	rts
	mov	#0,r0
.Lcase1:
	bra	.Lshared
	mov	#10,r0
.Lcase2:
	mov	#20,r0
.Lshared:
	rts
	add	#1,r0
.Lout:
	rts
	mov	#-1,r0
