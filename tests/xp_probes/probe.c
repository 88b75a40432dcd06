// A tiny program the suite builds in several forms to show that its checks of
// the shipped programs refuse what they are meant to refuse (see
// xp_checks_test.sh). It is linked, never run.
#include <stddef.h>

#ifdef QN_VISTA_IMPORT
// msvcrt.dll has it from Windows Vista on.
__declspec(dllimport) size_t __cdecl wcsnlen(const wchar_t *s, size_t n);
#endif
#ifdef QN_SIMD
int simd(int x);  // simd.c
#endif

int main(int argc, char **argv) {
  (void)argv;
#ifdef QN_INSN
  __asm__ volatile(QN_INSN);  // never run: only read by the check
#endif
#ifdef QN_VISTA_IMPORT
  argc += (int)wcsnlen(L"probe", 3);
#endif
#ifdef QN_SIMD
  argc += simd(argc);
#endif
  return argc;
}
