#pragma once
// Complex number of two doubles, as the Bessel prototype, the band transformations and the Bessel
// response use it.
#include <cmath>

struct Complex
{
    double re = 0.0;
    double im = 0.0;

    constexpr Complex() = default;
    constexpr Complex(double r, double i = 0.0) : re(r), im(i) {}

    friend constexpr Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
    friend constexpr Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
    friend constexpr Complex operator*(Complex a, Complex b)
    {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend Complex operator/(Complex a, Complex b)
    {
        double d = b.re * b.re + b.im * b.im;
        return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
    }
    constexpr Complex operator-() const { return {-re, -im}; }
    friend constexpr Complex operator*(double s, Complex a) { return {s * a.re, s * a.im}; }
    constexpr Complex conj() const { return {re, -im}; }
    double abs() const { return std::hypot(re, im); }
    constexpr double norm() const { return re * re + im * im; }
    double arg() const { return std::atan2(im, re); }
    // Principal square root: root of the magnitude at half the argument.
    Complex sqrt() const
    {
        double r = std::sqrt(abs());
        double a = 0.5 * arg();
        return {r * std::cos(a), r * std::sin(a)};
    }
};
