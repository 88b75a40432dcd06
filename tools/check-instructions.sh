#!/usr/bin/env bash
# Reads a program's machine code for instructions that the processors Windows
# XP ran on may lack:
#   tools/check-instructions.sh EXE ARCH MAP
# x86_64: no LAHF/SAHF (missing in 64-bit mode on the first Athlon 64 and
#   64-bit Pentium 4) and no CMPXCHG16B, anywhere in the program.
# i686: nothing a P6 processor (Pentium Pro) lacks: no MMX, SSE or SSE2
#   instruction, nor a later one such as POPCNT or FISTTP, except in
#   libjpeg-turbo's SIMD objects, which ask the processor what it has before
#   they are called. Not counted: TZCNT, which older processors run as BSF
#   (the compiler's encoding of a count of trailing zeros), and RDRAND,
#   RDSEED and XGETBV, which the runtime uses only after asking CPUID.
# MAP is the linker's map of this very EXE (-Wl,-Map): it tells which object
# each instruction came from. The EXE's entry point must be a start-up symbol
# of the map and its code must end where the map's does, or the map is
# another link's and the check stops.
set -euo pipefail
export LC_ALL=C LANG=C  # objdump speaks the locale's language
if [ $# -ne 3 ]; then
  echo "usage: check-instructions.sh EXE x86_64|i686 MAP" >&2
  exit 2
fi
exe=$1 arch=$2 map=$3
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
case $arch in x86_64 | i686) ;; *) echo "unknown architecture '$arch'" >&2; exit 2 ;; esac
for f in "$exe" "$map"; do
  [ -r "$f" ] || { echo "cannot read $f" >&2; exit 2; }
done
header=$("$objdump" -p "$exe")
base=$(awk '$1 == "ImageBase" { print $2; exit }' <<<"$header")
entry=$(awk '$1 == "AddressOfEntryPoint" { print $2; exit }' <<<"$header")
# ".text" line of the section table: index, name, size, address.
text=$("$objdump" -h "$exe" | awk '$2 == ".text" { print $3, $4; exit }')
if [ -z "$base" ] || [ -z "$entry" ] || [ -z "$text" ]; then
  echo "no PE header read from $exe" >&2
  exit 2
fi

# Disassembly lines look like "   140001000:<TAB>sub    $0x28,%rsp".
"$objdump" -d -w --no-show-raw-insn "$exe" | awk -v arch="$arch" -v base="$base" -v entry="$entry" -v map="$map" \
  -v textsize="${text% *}" -v textat="${text#* }" '
  function hex(s,    i, n) {
    s = tolower(s); sub(/^0x/, "", s); n = 0
    for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return n
  }
  function tohex(n,    s) {
    s = ""
    do { s = substr("0123456789abcdef", n % 16 + 1, 1) s; n = int(n / 16) } while (n > 0)
    return "0x" s
  }
  function joined(from,    i, s) {
    s = $from
    for (i = from + 1; i <= NF; i++) s = s " " $i
    return s
  }
  # The linker puts some data into the code section too (exception tables,
  # constructor lists): only the input sections of code are read.
  function addsection(name, start, size, file) {
    if (size == 0) return
    if (n > 0 && start < lo[n]) { badorder = 1 }
    n++; lo[n] = start; hi[n] = start + size; obj[n] = file
    code[n] = (name ~ /^\.(text|init|fini)([.$]|$)/)
  }
  # The input section an address lies in, by bisection; 0 for none.
  function sectionat(a,    l, h, m) {
    l = 1; h = n
    while (l <= h) {
      m = int((l + h) / 2)
      if (a < lo[m]) h = m - 1
      else if (a >= hi[m]) l = m + 1
      else return m
    }
    return 0
  }
  # libjpeg-turbo assembles its SIMD routines with nasm: the members of
  # libjpeg.a called *.asm.obj. Its C files (jsimd.c.obj included) are plain.
  function simd(file) { return file ~ /libjpeg\.a\([^()]*\.asm\.obj\)$/ }
  BEGIN {
    # Input sections of the map'"'"'s .text: " .text.name 0xADDR 0xSIZE file",
    # or a long name alone with the rest on the next line; symbols are
    # "0xADDR name" lines.
    while ((getline line < map) > 0) {
      nf = split(line, f, /[ \t]+/)
      if (line ~ /^Linker script and memory map/) inmap = 1
      if (!inmap) continue
      if (line ~ /^\.[^ \t]/) { intext = (f[1] == ".text"); pending = ""; continue }
      if (!intext) continue
      $0 = line
      if ($1 ~ /^0x/ && $2 ~ /^0x/ && hex($1) + hex($2) > end) end = hex($1) + hex($2)
      if ($1 ~ /^\./ && NF >= 4 && $2 ~ /^0x/ && $3 ~ /^0x/) {
        addsection($1, hex($2), hex($3), joined(4))
        if (hi[n] > end) end = hi[n]
      }
      else if ($1 ~ /^\./ && NF == 1) pending = $1
      else if (pending != "" && NF >= 3 && $1 ~ /^0x/ && $2 ~ /^0x/) { addsection(pending, hex($1), hex($2), joined(3)); pending = "" }
      else if (NF == 2 && $1 ~ /^0x/) { sym[hex($1)] = sym[hex($1)] " " $2; pending = "" }
      else pending = ""
    }
    close(map)
    if (n == 0) { print "no .text input sections in " map; bad = 2; exit }
    if (badorder) { print "the .text input sections of " map " are not in address order"; bad = 2; exit }
    start = hex(base) + hex(entry)
    if (sym[start] !~ /CRTStartup/) {
      printf "the entry point %s is no start-up symbol of %s: is it the map of this program?\n", tohex(start), map
      bad = 2; exit
    }
    if (end != hex(textat) + hex(textsize)) {
      printf "the code ends at %s, in %s at %s: is it the map of this program?\n", tohex(hex(textat) + hex(textsize)), map, tohex(end)
      bad = 2; exit
    }
  }
  /^ *[0-9a-f]+:\t/ {
    split($0, part, "\t")
    addr = part[1]; sub(/^ */, "", addr); sub(/:$/, "", addr)
    insn = part[2]
    what = ""
    if (arch == "x86_64") {
      if (insn ~ /(^|[ \t])(lahf|sahf|cmpxchg16b)([ \t]|$)/) what = insn
    } else if (insn ~ /%([xyz]?mm[0-9]|k[0-7])/ ||
               insn ~ /(^|[ \t])(ldmxcsr|stmxcsr|sfence|lfence|mfence|clflush|movnti|maskmovq|emms|femms|prefetch(nta|t0|t1|t2|w)?)([ \t]|$)/ ||
               insn ~ /(^|[ \t])(fxsave|fxrstor|fisttp[lsq]?|popcnt[lw]?|lzcnt[lw]?|movbe[lw]?|crc32[bwl]?|andn|bextr|blsi|blsmsk|blsr|bzhi|pdep|pext|rorx|sarx|shlx|shrx|adcx|adox)([ \t]|$)/) {
      what = insn
    }
    if (what == "") next
    i = sectionat(hex(addr))
    if (i && !code[i]) next
    file = i ? obj[i] : "(no object of the map)"
    if (arch == "i686" && simd(file)) { dispatched++; next }
    bad = 1
    found[file]++
    if (found[file] <= 5) printf "NOT FOR THE OLDEST PROCESSORS: %s at 0x%s in %s\n", what, addr, file
  }
  END {
    if (bad == 2) exit 2
    for (file in found) if (found[file] > 5) printf "  ... %d in all in %s\n", found[file], file
    if (arch == "i686")
      printf "%d instructions newer than P6, all in libjpeg-turbo'"'"'s SIMD objects (chosen at run time)\n", dispatched
    if (bad) exit 1
    if (arch == "x86_64") print "no LAHF, SAHF or CMPXCHG16B"
    else print "nothing beyond a P6 processor outside them"
  }'
