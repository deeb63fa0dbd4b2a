// 4x4 matrix products and vector normalisation through libtyx_gl,
// against the same loops written plainly in C in this file (compiled
// with -O2), each the best of several rounds over arrays that stay in
// the cache. Prints the rates and the ratio of the library's time to
// the plain loop's.
// usage: gl_math_bench [ROUNDS] (default 20)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>
#include "gl/mat.h"

namespace {

constexpr int count = 4096;

double now_s ()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The plain loops. noinline keeps each call a call, as the library's
// are, rather than folding the rounds into one another.
__attribute__((noinline))
void plain_products (const Mat4 *a, const Mat4 *b, Mat4 *dest, int n)
{
  for (int k = 0; k < n; k++) {
    float tmp[16];
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        tmp[4 * i + j] = a[k].m[4 * i] * b[k].m[j] +
          a[k].m[4 * i + 1] * b[k].m[4 + j] +
          a[k].m[4 * i + 2] * b[k].m[8 + j] +
          a[k].m[4 * i + 3] * b[k].m[12 + j];
    for (int i = 0; i < 16; i++)
      dest[k].m[i] = tmp[i];
  }
}

__attribute__((noinline))
void plain_normalize (Vec3 *v, int n)
{
  for (int k = 0; k < n; k++) {
    float inv = 1.0f / std::sqrt(v[k].x * v[k].x + v[k].y * v[k].y +
                                 v[k].z * v[k].z);
    v[k].x *= inv;
    v[k].y *= inv;
    v[k].z *= inv;
  }
}

__attribute__((noinline))
void lib_products (const Mat4 *a, const Mat4 *b, Mat4 *dest, int n)
{
  for (int k = 0; k < n; k++)
    mat4_mult_mat4(a + k, b + k, dest + k);
}

__attribute__((noinline))
void lib_normalize (Vec3 *v, int n)
{
  for (int k = 0; k < n; k++)
    vec3_normalize(v + k);
}

template <typename F>
double best (int rounds, F run)
{
  double t = 1e9;
  for (int r = 0; r < rounds; r++) {
    double t0 = now_s();
    run();
    t = std::min(t, now_s() - t0);
  }
  return t;
}

} // namespace

int main (int argc, char **argv)
{
  int rounds = argc > 1 ? atoi(argv[1]) : 20;
  std::vector<Mat4> a(count), b(count), dest(count);
  std::vector<Vec3> v(count), w(count);
  srand(1);
  for (int k = 0; k < count; k++) {
    for (int i = 0; i < 16; i++) {
      a[k].m[i] = rand() / (float) RAND_MAX - 0.5f;
      b[k].m[i] = rand() / (float) RAND_MAX - 0.5f;
    }
    v[k] = {rand() / (float) RAND_MAX + 0.1f, rand() / (float) RAND_MAX,
            rand() / (float) RAND_MAX};
  }
  // Each round repeats the array this many times.
  const int repeat = 50;
  double lib_p = best(rounds, [&] {
    for (int r = 0; r < repeat; r++)
      lib_products(a.data(), b.data(), dest.data(), count);
  });
  double plain_p = best(rounds, [&] {
    for (int r = 0; r < repeat; r++)
      plain_products(a.data(), b.data(), dest.data(), count);
  });
  // Normalising a unit vector again leaves it a unit vector: the
  // numbers stay the same from round to round.
  w = v;
  double lib_n = best(rounds, [&] {
    for (int r = 0; r < repeat; r++)
      lib_normalize(w.data(), count);
  });
  w = v;
  double plain_n = best(rounds, [&] {
    for (int r = 0; r < repeat; r++)
      plain_normalize(w.data(), count);
  });
  double ops = double(count) * repeat;
  printf("mat4 products:   libtyx_gl %7.1f M/s, plain C %7.1f M/s, "
         "time ratio %.2f\n", ops / lib_p / 1e6, ops / plain_p / 1e6,
         lib_p / plain_p);
  printf("vec3 normalise:  libtyx_gl %7.1f M/s, plain C %7.1f M/s, "
         "time ratio %.2f\n", ops / lib_n / 1e6, ops / plain_n / 1e6,
         lib_n / plain_n);
  // Keeps the results alive.
  float sum = 0;
  for (int k = 0; k < count; k++)
    sum += dest[k].m[5] + w[k].y;
  return std::isnan(sum) ? 1 : 0;
}
