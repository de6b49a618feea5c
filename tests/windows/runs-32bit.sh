#!/usr/bin/env bash
# Tells whether this machine's kernel runs 32-bit x86 programs: exit status 0
# when it does, 1 when it does not (some kernels are built or booted without
# that support). Builds and starts a tiny 32-bit Linux program that does
# nothing but end with a status of its own choosing, so that a shell's error
# status cannot pass for it.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/probe.s" <<'ASM'
    .globl _start
_start:
    movl $1, %eax       # exit
    movl $32, %ebx      # with status 32
    int $0x80
ASM
as --32 -o "$work/probe.o" "$work/probe.s"
ld -m elf_i386 -o "$work/probe" "$work/probe.o"

status=0
"$work/probe" 2>/dev/null || status=$?
[ "$status" -eq 32 ]
