// The bound step's numbers read back as their text would be: vemo::fixedReadBack with ten decimals,
// four lanes at a time without a branch, each lane's steps fixedReadBack's own. Built without
// contraction (-ffp-contract=off): no sum here becomes a fused one but the product error asked for.
#include "eqnpack/ReadBack.h"

#include "foundation/core/StrFormat.h"

#include <immintrin.h>

#include <cstdint>

namespace eqnpack {

namespace {

constexpr int kDecimals = 10;

bool supportsWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const bool kWide = supportsWide();

// The lanes of active read back into v; the lanes that have no read-back set in the answer. Per lane,
// fixedReadBack(v, 10): a = |v| and p = a * 1e10 below 2^49 (a NaN fails the compare); a whole v (a
// zero of either sign too) as it is; else refused below 1e-280 or within 1e-9 of a tie, and otherwise
// the rounded units over 1e10 with v's sign. p's truncation is its floor (p is not negative), and
// fma(a, 1e10, -p) is the exact error of the rounded product, as Dekker's product is.
[[gnu::target("avx2,fma")]] inline __m256d readBack4(__m256d& v, __m256d active)
{
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d scale = _mm256_set1_pd(vemo::detail::kPow10[kDecimals]);
    const __m256d a = _mm256_andnot_pd(sign, v);
    const __m256d p = _mm256_mul_pd(a, scale);
    const __m256d inRange = _mm256_cmp_pd(p, _mm256_set1_pd(562949953421312.0), _CMP_LT_OQ);
    const __m256d whole = _mm256_cmp_pd(_mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), v, _CMP_EQ_OQ);
    const __m256d tiny = _mm256_cmp_pd(a, _mm256_set1_pd(1e-280), _CMP_LT_OQ);
    const __m256d units = _mm256_round_pd(p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d fraction = _mm256_add_pd(_mm256_sub_pd(p, units), _mm256_fmsub_pd(a, scale, p));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d nearTie = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(fraction, half)),
                                          _mm256_set1_pd(1e-9), _CMP_LT_OQ);
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(fraction, half, _CMP_GT_OQ), _mm256_set1_pd(1.0));
    const __m256d rounded = _mm256_div_pd(_mm256_add_pd(units, up), scale);
    const __m256d read = _mm256_or_pd(rounded, _mm256_and_pd(sign, v));
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256d given = _mm256_and_pd(inRange, _mm256_or_pd(whole, _mm256_andnot_pd(_mm256_or_pd(tiny, nearTie), all)));
    v = _mm256_blendv_pd(v, _mm256_blendv_pd(read, v, whole), active);
    return _mm256_andnot_pd(given, active);
}

} // namespace

bool HasWideReadBack()
{
    return kWide;
}

bool ReadBackAllPlain(double* values, int count, uint32_t integers)
{
    for (int k = 0; k < count; ++k)
        if (!((integers >> k) & 1) && !vemo::fixedReadBack(values[k], kDecimals, values[k]))
            return false;
    return true;
}

namespace {

// The group of n numbers (1 to 4) from values read back, bit k of integers marking number k as an
// integer; the lanes refused. The numbers the step has just stored are taken one by one (a wider or
// masked load of them waits until the stores have left), the lanes past n 0 as a masked load gives
// them, and given back one by one for the caller's reads of each.
[[gnu::target("avx2,fma")]] inline __m256d readBackGroup(double* values, int n, uint32_t integers)
{
    // Lane k is active when number k is in the group and no integer.
    const __m256i lane = _mm256_setr_epi64x(1, 2, 4, 8);
    const uint32_t inGroup = (1u << n) - 1u;
    const __m256i active =
        _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(inGroup & ~integers), lane), lane);
    const volatile double* const in = values;
    const __m128d zero = _mm_setzero_pd();
    const __m128d v0 = _mm_set_sd(in[0]);
    const __m128d v1 = n >= 2 ? _mm_set_sd(in[1]) : zero;
    const __m128d v2 = n >= 3 ? _mm_set_sd(in[2]) : zero;
    const __m128d v3 = n >= 4 ? _mm_set_sd(in[3]) : zero;
    __m256d v = _mm256_set_m128d(_mm_unpacklo_pd(v2, v3), _mm_unpacklo_pd(v0, v1));
    const __m256d refused = readBack4(v, _mm256_castsi256_pd(active));
    const __m128d low = _mm256_castpd256_pd128(v), high = _mm256_extractf128_pd(v, 1);
    volatile double* const out = values;
    out[0] = _mm_cvtsd_f64(low);
    if (n >= 2)
        out[1] = _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
    if (n >= 3)
        out[2] = _mm_cvtsd_f64(high);
    if (n >= 4)
        out[3] = _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    return refused;
}

} // namespace

[[gnu::target("avx2,fma")]] bool ReadBackAllWide(double* values, int count, uint32_t integers)
{
    // One group, the usual answer, without a loop.
    if (count >= 1 && count <= 4) {
        const __m256d refused = readBackGroup(values, count, integers);
        return _mm256_testz_pd(refused, refused);
    }
    __m256d refused = _mm256_setzero_pd();
    for (int k = 0; k < count; k += 4, integers >>= 4)
        refused = _mm256_or_pd(refused, readBackGroup(values + k, count - k >= 4 ? 4 : count - k, integers));
    return _mm256_testz_pd(refused, refused);
}

bool ReadBackAll(double* values, int count, uint32_t integers)
{
    return kWide ? ReadBackAllWide(values, count, integers) : ReadBackAllPlain(values, count, integers);
}

} // namespace eqnpack
