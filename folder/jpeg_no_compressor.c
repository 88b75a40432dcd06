/* Quillane only decodes JPEG files. libjpeg-turbo's SIMD dispatch for x86_64
 * refers to the compressor's SIMD routines as well as the decompressor's, and
 * the linker keeps every function that has unwind data, so without these
 * stand-ins about 150 KB of compressor code and tables would ride along in the
 * program. They are linked ahead of libjpeg, which then never pulls in its own
 * compressor objects. Nothing in the decompressor reaches them; if anything
 * ever did, the program stops at once instead of running on. */
#include <stdlib.h>

#define QN_ABSENT(name) \
  void name(void);      \
  void name(void) { abort(); }
#define QN_ABSENT_TABLE(name) __attribute__((aligned(32))) const int name[8] = {0};

QN_ABSENT_TABLE(jconst_fdct_float_sse)
QN_ABSENT_TABLE(jconst_fdct_ifast_sse2)
QN_ABSENT_TABLE(jconst_fdct_islow_avx2)
QN_ABSENT_TABLE(jconst_fdct_islow_sse2)
QN_ABSENT_TABLE(jconst_huff_encode_one_block)
QN_ABSENT_TABLE(jconst_rgb_gray_convert_avx2)
QN_ABSENT_TABLE(jconst_rgb_gray_convert_sse2)
QN_ABSENT_TABLE(jconst_rgb_ycc_convert_avx2)
QN_ABSENT_TABLE(jconst_rgb_ycc_convert_sse2)
QN_ABSENT(jsimd_convsamp_avx2)
QN_ABSENT(jsimd_convsamp_float_sse2)
QN_ABSENT(jsimd_convsamp_sse2)
QN_ABSENT(jsimd_encode_mcu_AC_first_prepare_sse2)
QN_ABSENT(jsimd_encode_mcu_AC_refine_prepare_sse2)
QN_ABSENT(jsimd_extbgr_gray_convert_avx2)
QN_ABSENT(jsimd_extbgr_gray_convert_sse2)
QN_ABSENT(jsimd_extbgr_ycc_convert_avx2)
QN_ABSENT(jsimd_extbgr_ycc_convert_sse2)
QN_ABSENT(jsimd_extbgrx_gray_convert_avx2)
QN_ABSENT(jsimd_extbgrx_gray_convert_sse2)
QN_ABSENT(jsimd_extbgrx_ycc_convert_avx2)
QN_ABSENT(jsimd_extbgrx_ycc_convert_sse2)
QN_ABSENT(jsimd_extrgb_gray_convert_avx2)
QN_ABSENT(jsimd_extrgb_gray_convert_sse2)
QN_ABSENT(jsimd_extrgb_ycc_convert_avx2)
QN_ABSENT(jsimd_extrgb_ycc_convert_sse2)
QN_ABSENT(jsimd_extrgbx_gray_convert_avx2)
QN_ABSENT(jsimd_extrgbx_gray_convert_sse2)
QN_ABSENT(jsimd_extrgbx_ycc_convert_avx2)
QN_ABSENT(jsimd_extrgbx_ycc_convert_sse2)
QN_ABSENT(jsimd_extxbgr_gray_convert_avx2)
QN_ABSENT(jsimd_extxbgr_gray_convert_sse2)
QN_ABSENT(jsimd_extxbgr_ycc_convert_avx2)
QN_ABSENT(jsimd_extxbgr_ycc_convert_sse2)
QN_ABSENT(jsimd_extxrgb_gray_convert_avx2)
QN_ABSENT(jsimd_extxrgb_gray_convert_sse2)
QN_ABSENT(jsimd_extxrgb_ycc_convert_avx2)
QN_ABSENT(jsimd_extxrgb_ycc_convert_sse2)
QN_ABSENT(jsimd_fdct_float_sse)
QN_ABSENT(jsimd_fdct_ifast_sse2)
QN_ABSENT(jsimd_fdct_islow_avx2)
QN_ABSENT(jsimd_fdct_islow_sse2)
QN_ABSENT(jsimd_h2v1_downsample_avx2)
QN_ABSENT(jsimd_h2v1_downsample_sse2)
QN_ABSENT(jsimd_h2v2_downsample_avx2)
QN_ABSENT(jsimd_h2v2_downsample_sse2)
QN_ABSENT(jsimd_huff_encode_one_block_sse2)
QN_ABSENT(jsimd_quantize_avx2)
QN_ABSENT(jsimd_quantize_float_sse2)
QN_ABSENT(jsimd_quantize_sse2)
QN_ABSENT(jsimd_rgb_gray_convert_avx2)
QN_ABSENT(jsimd_rgb_gray_convert_sse2)
QN_ABSENT(jsimd_rgb_ycc_convert_avx2)
QN_ABSENT(jsimd_rgb_ycc_convert_sse2)
