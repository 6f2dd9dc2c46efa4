// Clopper-Pearson bounds computed in log space.
#include "quality.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace gareum::quality {
namespace {

// Finds the error rate at which seeing no more than the observed errors would have probability
// 0.05. With zero errors this has a closed form; otherwise upper_error_bound bisects the rate,
// calling log_cdf at each step. zero_error_samples turns the zero-error formula round and solves
// it for the number of trials.
constexpr double kLnAlpha = -2.995732273553991;  // ln 0.05

// ln P(X <= errors) for X ~ binomial(trials, p), summed with log-sum-exp.
double log_cdf(std::size_t errors, std::size_t trials, double p) {
  double n = static_cast<double>(trials);
  double log_p = std::log(p);
  double log_q = std::log1p(-p);
  double highest = -std::numeric_limits<double>::infinity();
  std::vector<double> terms;
  terms.reserve(errors + 1);
  for (std::size_t k = 0; k <= errors; ++k) {
    double kk = static_cast<double>(k);
    double term =
        std::lgamma(n + 1) - std::lgamma(kk + 1) - std::lgamma(n - kk + 1) + kk * log_p + (n - kk) * log_q;
    terms.push_back(term);
    if (term > highest)
      highest = term;
  }
  // At p = 1 with errors < trials every term is -inf; returning here avoids -inf minus -inf, a
  // NaN, in the sum below.
  if (std::isinf(highest))
    return highest;
  double sum = 0.0;
  for (double term : terms)
    sum += std::exp(term - highest);
  return highest + std::log(sum);
}

}  // namespace

double upper_error_bound(std::size_t errors, std::size_t trials) {
  if (errors > trials)
    throw std::invalid_argument("assertion failed: errors <= trials");
  if (trials == 0 || errors == trials)
    return 1.0;
  // Solves (1 - p)^trials = 0.05 for p: 100 clean trials give about 0.0295.
  if (errors == 0)
    return -std::expm1(kLnAlpha / static_cast<double>(trials));
  double low = static_cast<double>(errors) / static_cast<double>(trials);
  double high = 1.0;
  // log_cdf falls as the rate grows, so a value above ln 0.05 means the bound lies higher. Seventy
  // halvings use up a double's precision.
  for (int step = 0; step < 70; ++step) {
    double middle = (low + high) / 2.0;
    if (log_cdf(errors, trials, middle) > kLnAlpha)
      low = middle;
    else
      high = middle;
  }
  return high;
}

std::uint64_t zero_error_samples(double max_error_rate) {
  if (!(max_error_rate > 0.0 && max_error_rate < 1.0))
    throw std::invalid_argument("assertion failed: max_error_rate > 0.0 && max_error_rate < 1.0");
  // For a rate of 0.01 this is 2.9957 / 0.01005 = 298.07, so 299 samples.
  double samples = std::ceil(kLnAlpha / std::log(1.0 - max_error_rate));
  // A rate too small for 1 - rate to differ from 1 gives -inf here: no finite count suffices.
  if (!std::isfinite(samples) || samples >= 18446744073709551615.0)
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(samples);
}

}  // namespace gareum::quality
