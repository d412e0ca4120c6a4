// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/errors.h"

#include <cstdarg>
#include <cstdio>

// With "quarrimel" this reads "Missing '--target' (Try 'quarrimel -h' for more information)".
E_NoTarget::E_NoTarget(const std::string& program)
    : E_Exception("", "Missing '--target' (Try '" + program +
                          " -h' for more information)") {}

E_NoInputFiles::E_NoInputFiles(const std::string& detail)
    : E_Exception(detail, "No input to process") {}

E_SystemFailure::E_SystemFailure(const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  // Cuts a longer message to fit the buffer, terminator included, without allocating.
  std::vsnprintf(message_, sizeof message_, format, arguments);
  va_end(arguments);
}
