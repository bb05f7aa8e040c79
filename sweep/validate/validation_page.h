// validation.html: a validation as one self-contained page, each runtime's
// verdict with the captures of its first differing frame and their
// difference image drawn in.
#ifndef SPRITEBENCH_SWEEP_VALIDATION_PAGE_H
#define SPRITEBENCH_SWEEP_VALIDATION_PAGE_H

#include <string>

#include "sweep/validate/images.h"
#include "sweep/validate/validation.h"

namespace sweep {

// The image as a data: URI of a PNG, for an <img> that fetches nothing.
std::string png_data_uri(const RgbImage &image);

std::string validation_page(const ValidationResults &results);

} // namespace sweep

#endif
