bra 1f
mov.l #1,r0
mov.l 2f,r1
.align 2
1: rts
nop
2: .long 1b
