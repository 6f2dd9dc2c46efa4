// Error-rate bounds for judging a rule or a list on labelled samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gareum::quality {

// One-sided 95 % Clopper-Pearson upper bound of an error rate; throws std::invalid_argument
// when errors > trials.
double upper_error_bound(std::size_t errors, std::size_t trials);

// Error-free trials needed to show a rate below `max_error_rate` with 95 % confidence;
// throws std::invalid_argument unless 0 < max_error_rate < 1.
std::uint64_t zero_error_samples(double max_error_rate);

}  // namespace gareum::quality
