// FourierTransform against a direct DFT, and its refusals.
#include "runtime/draw/fourier.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

using hc::FourierTransform;

namespace {

std::vector<std::complex<double>> directDft(const std::vector<double>& re,
                                            const std::vector<double>& im, std::size_t n) {
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // Reduce n*k modulo N before the angle, so the reference stays exact for large N.
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            sum += std::complex<double>(re[j], im[j]) * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

} // namespace

TEST(FourierTransform, MatchesDirectDftForwardAndUnscaled) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> sample(-32768.0, 32767.0);
    FourierTransform fourier;
    for (std::size_t n : {1u, 2u, 4u, 8u, 64u, 512u, 1024u, 8192u}) {
        // Arrays longer than n: the elements past n must be left alone.
        std::vector<double> re(n + 3);
        std::vector<double> im(n + 3);
        for (auto& v : re) {
            v = sample(random);
        }
        for (std::size_t i = 0; i < im.size(); ++i) {
            im[i] = i % 3 == 0 ? sample(random) : 0.0;
        }
        const auto expected = directDft(re, im, n);
        const std::vector<double> tailRe(re.begin() + static_cast<long>(n), re.end());
        ASSERT_TRUE(fourier.transform(re, im, n)) << n;
        double worst = 0;
        for (std::size_t k = 0; k < n; ++k) {
            worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - expected[k]));
        }
        // Magnitudes reach about 32768 * n; allow rounding relative to that.
        EXPECT_LT(worst, 1e-9 * 32768.0 * static_cast<double>(n)) << n;
        EXPECT_EQ(std::vector<double>(re.begin() + static_cast<long>(n), re.end()), tailRe) << n;
    }
}

TEST(FourierTransform, KnownValues) {
    FourierTransform fourier;
    // A constant block: all energy in bin 0, equal to the sum (no 1/N scaling).
    std::vector<double> re(512, 3.0);
    std::vector<double> im(512, 0.0);
    ASSERT_TRUE(fourier.transform(re, im, 512));
    EXPECT_NEAR(re[0], 1536.0, 1e-9);
    EXPECT_NEAR(std::hypot(re[1], im[1]), 0.0, 1e-9);
    // A cosine on bin 14: N/2 in bins 14 and 512-14; forward sign puts +i sin on bin 14 as -N/2.
    for (std::size_t n = 0; n < 512; ++n) {
        re[n] = std::cos(2 * std::numbers::pi * 14 * static_cast<double>(n) / 512) +
                std::sin(2 * std::numbers::pi * 3 * static_cast<double>(n) / 512);
        im[n] = 0;
    }
    ASSERT_TRUE(fourier.transform(re, im, 512));
    EXPECT_NEAR(re[14], 256.0, 1e-9);
    EXPECT_NEAR(re[498], 256.0, 1e-9);
    EXPECT_NEAR(im[3], -256.0, 1e-9);
    EXPECT_NEAR(im[509], 256.0, 1e-9);
}

TEST(FourierTransform, RefusesAndLeavesArraysUnchanged) {
    struct Case {
        const char* name;
        std::size_t reSize, imSize, n;
    };
    const Case cases[] = {
        {"zero points", 8, 8, 0},
        {"not a power of two", 12, 12, 12},
        {"above 8192", 16384, 16384, 16384},
        {"real array too short", 4, 8, 8},
        {"imaginary too short", 8, 4, 8},
        {"odd", 3, 3, 3},
    };
    FourierTransform fourier;
    for (const auto& c : cases) {
        std::vector<double> re(c.reSize);
        std::vector<double> im(c.imSize);
        for (std::size_t i = 0; i < re.size(); ++i) {
            re[i] = static_cast<double>(i) + 0.5;
        }
        for (std::size_t i = 0; i < im.size(); ++i) {
            im[i] = -static_cast<double>(i);
        }
        const auto re0 = re;
        const auto im0 = im;
        EXPECT_FALSE(fourier.transform(re, im, c.n)) << c.name;
        EXPECT_EQ(re, re0) << c.name;
        EXPECT_EQ(im, im0) << c.name;
    }
}

TEST(FourierTransform, AlignedAndUnalignedStorageAgree) {
    // FFTW-allocated arrays and arrays offset by one double (another alignment) need different
    // plans.
    hc::FftwBuffer re(512);
    hc::FftwBuffer im(512);
    std::vector<double> reOff(513);
    std::vector<double> imOff(513);
    for (std::size_t n = 0; n < 512; ++n) {
        re[n] = reOff[n + 1] = std::sin(static_cast<double>(n) * 0.37) * 1000;
    }
    FourierTransform fourier;
    ASSERT_TRUE(fourier.transform(re.span(), im.span(), 512));
    ASSERT_TRUE(fourier.transform(std::span(reOff).subspan(1), std::span(imOff).subspan(1), 512));
    for (std::size_t k = 0; k < 512; ++k) {
        // Different alignments may run different code paths: equal up to rounding.
        EXPECT_NEAR(re[k], reOff[k + 1], 1e-9);
        EXPECT_NEAR(im[k], imOff[k + 1], 1e-9);
    }
}
