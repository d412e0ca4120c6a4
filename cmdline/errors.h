// SPDX-License-Identifier: GPL-3.0-or-later
// The exceptions of the option library. Each one composes its complete
// message when it is constructed, so a handler only needs what().
#ifndef QUARRIMEL_CMDLINE_ERRORS_H_
#define QUARRIMEL_CMDLINE_ERRORS_H_

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace CmdLine {

// An error that carries its complete message. std::exception is a private
// base on purpose: a handler for std::exception does not catch these, so
// main() has a handler of its own for each family of them, the option errors
// below and the program's own errors (base/errors.h), each with its exit
// status.
class MessageError : private std::exception {
 public:
  // `detail` is a second text for detail().
  MessageError(const std::string& detail, const std::string& message);
  ~MessageError() override;
  // The complete message.
  const char* what() const noexcept override;
  // The second text; nothing prints it.
  virtual const char* detail() const noexcept;

 protected:
  MessageError();        // Derived classes compose the message, then store it.
  std::string message_;  // Returned by what().
  std::string detail_;   // Returned by detail().
};

// Writes "\n> Error: ", what() and std::endl (so the stream is flushed).
std::ostream& operator<<(std::ostream& out, const MessageError& e);

// Root of every option error; the library always passes "" as `detail`.
class E_Exception : public MessageError {
 public:
  using MessageError::MessageError;

 protected:
  E_Exception() = default;
};

// An option that needs a value came last, or its value did not convert.
// `typed` is the option exactly as the user wrote it (name or alias).
class E_NoValue : public E_Exception {
 public:
  explicit E_NoValue(const std::string& typed);
};

// An option given again while its record forbids repeats.
class E_Duplicate : public E_Exception {
 public:
  explicit E_Duplicate(const std::string& typed);
};

// A value outside an option's range or allowed set. Defined for long,
// long double, char and std::string only.
template <typename T>
class E_OutOfRange;

template <>
class E_OutOfRange<long> : public E_Exception {
 public:
  E_OutOfRange(long value, long min, long max, const std::string& typed);
};

template <>
class E_OutOfRange<long double> : public E_Exception {
 public:
  E_OutOfRange(long double value, long double min, long double max,
               const std::string& typed);
};

template <>
class E_OutOfRange<char> : public E_Exception {
 public:
  // `text` is the value argument before escape conversion; `allowed` is the
  // option's NUL-terminated set of characters (null lists none).
  E_OutOfRange(const std::string& text, const char* allowed,
               const std::string& typed);
};

template <>
class E_OutOfRange<std::string> : public E_Exception {
 public:
  E_OutOfRange(const std::string& text, const std::vector<std::string>& allowed,
               const std::string& typed);
};

// A declaration whose maximum lies below its minimum. `prefix` is
// "Option " + name + ": ". Defined for long and long double only.
template <typename T>
class E_MaxMin;

template <>
class E_MaxMin<long> : public E_Exception {
 public:
  E_MaxMin(long min, long max, const std::string& prefix);
};

template <>
class E_MaxMin<long double> : public E_Exception {
 public:
  E_MaxMin(long double min, long double max, const std::string& prefix);
};

}  // namespace CmdLine

#endif  // QUARRIMEL_CMDLINE_ERRORS_H_
