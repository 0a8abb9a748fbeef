#include "runtime/draw/fourier.h"

#include <algorithm>
#include <cstdint>
#include <fftw3.h>
#include <mutex>
#include <new>

namespace hc {

namespace {

std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

bool isPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

FftwBuffer::FftwBuffer(std::size_t count)
    : data_(static_cast<double*>(fftw_malloc(sizeof(double) * std::max<std::size_t>(count, 1)))),
      count_(count) {
    if (data_ == nullptr) {
        throw std::bad_alloc();
    }
    std::fill_n(data_, count_, 0.0);
}

FftwBuffer::~FftwBuffer() {
    fftw_free(data_);
}

// A split-array, in-place plan for one size. FFTW may execute a plan on other arrays only when
// they have the same alignment and the same distance from the real to the imaginary part as the
// arrays it was made for, so the plan is made on the caller's own arrays and made again only
// when a call brings arrays that differ in either. FFTW_ESTIMATE planning leaves the arrays'
// contents alone and takes microseconds, so a caller that keeps its arrays (as the live
// displays do) plans once.
struct FourierTransform::Plan {
    struct Layout {
        std::uintptr_t realToImaginary = 0;
        int realAlignment = 0;
        int imaginaryAlignment = 0;
        bool operator==(const Layout&) const = default;
    };

    static Layout layoutOf(double* re, double* im) {
        return {reinterpret_cast<std::uintptr_t>(im) - reinterpret_cast<std::uintptr_t>(re),
                fftw_alignment_of(re), fftw_alignment_of(im)};
    }

    Plan(std::size_t n, double* re, double* im) : layout(layoutOf(re, im)) {
        fftw_iodim dim{static_cast<int>(n), 1, 1};
        std::lock_guard lock(plannerMutex());
        plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_ESTIMATE);
    }
    ~Plan() {
        std::lock_guard lock(plannerMutex());
        fftw_destroy_plan(plan);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    Layout layout;
    fftw_plan plan = nullptr;
};

FourierTransform::FourierTransform() = default;
FourierTransform::~FourierTransform() = default;

bool FourierTransform::transform(std::span<double> re, std::span<double> im, std::size_t n) {
    if (!isPowerOfTwo(n) || n > kMaxPoints || re.size() < n || im.size() < n) {
        return false;
    }
    auto& plan = plans_[n];
    if (!plan || plan->layout != Plan::layoutOf(re.data(), im.data())) {
        plan = std::make_unique<Plan>(n, re.data(), im.data());
    }
    if (plan->plan == nullptr) {
        plans_.erase(n);
        return false;
    }
    fftw_execute_split_dft(plan->plan, re.data(), im.data(), re.data(), im.data());
    return true;
}

} // namespace hc
