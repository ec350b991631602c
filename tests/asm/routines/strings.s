! Prints a message through a routine at a fixed address; data of every size and padding.
print:
	mova	.Lmsg,r0
	mov	r0,r4
	mov.l	.Lputs,r1
	jmp	@r1
	nop
	.balign	4
.Lputs:	.long	0x06010000
.Lmsg:	.asciz	"Hello, Saturn!\n"
	.string	"tab\there"
	.ascii	"q\"uote\\", "\x41\102"
	.ascii	"\x0241\xbbbbbbbbbbbb43"
	.align	2
	.byte	1, 2, 0xFF, -1, 'A
	.balign	8, 0xFF
	.space	6, 0x5A
	.skip	2
	.org	0x60
	.fill	3, 2, 0xBEEF
	.fill	4, 1
	.short	-2
	.int	end-print
	.word	0xFFFF, -32768
end:
	nop
