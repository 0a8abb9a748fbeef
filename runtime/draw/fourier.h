#pragma once
// Forward, unscaled, in-place discrete Fourier transform of split real/imaginary arrays:
//   X[k] = sum over n of x[n] * exp(-2 pi i n k / N),  x[n] = re[n] + i im[n].
// Backed by FFTW 3. One plan per size is kept for the object's life; it is made again only when
// a call brings arrays laid out differently from the previous call's.
//
// Threads: transform() may run on any thread, one call at a time per object. Plan creation and
// destruction go through a process-wide lock, since FFTW's planner is not thread-safe.
#include <cstddef>
#include <map>
#include <memory>
#include <span>

namespace hc {

class FourierTransform {
public:
    static constexpr std::size_t kMaxPoints = 8192;

    FourierTransform();
    ~FourierTransform();
    FourierTransform(const FourierTransform&) = delete;
    FourierTransform& operator=(const FourierTransform&) = delete;

    // Transforms the first n elements of both arrays in place. Fails, leaving both arrays as they
    // were, unless n is a power of two from 1 to kMaxPoints and each array holds at least n.
    bool transform(std::span<double> re, std::span<double> im, std::size_t n);

private:
    struct Plan;
    std::map<std::size_t, std::unique_ptr<Plan>> plans_;
};

// Arrays of doubles allocated the way FFTW prefers (aligned for its fastest code paths).
class FftwBuffer {
public:
    explicit FftwBuffer(std::size_t count);
    ~FftwBuffer();
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;

    std::span<double> span() { return {data_, count_}; }
    std::span<const double> span() const { return {data_, count_}; }
    double* data() { return data_; }
    std::size_t size() const { return count_; }
    double& operator[](std::size_t i) { return data_[i]; }
    double operator[](std::size_t i) const { return data_[i]; }

private:
    double* data_;
    std::size_t count_;
};

} // namespace hc
