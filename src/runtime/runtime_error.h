#pragma once
// Runtime errors of the classic desktop runtime the behaviour is written in:
// every failure carries a number and a description text.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rt {

// Error numbers used across the programs.
enum ErrorNumber : std::int32_t {
    kInvalidProcedureCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kBadFileNameOrNumber = 52,
    kFileNotFound = 53,
    kDeviceIoError = 57,
    kDiskFull = 61,
    kInputPastEndOfFile = 62,
    kPermissionDenied = 70,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
    kInvalidUseOfNull = 94,
};

// The standard description text of an error number; numbers without a text of
// their own give "Application-defined or object-defined error".
std::string standardDescription(std::int32_t number);

class RuntimeError : public std::runtime_error {
  public:
    // An error with the standard description of its number.
    explicit RuntimeError(std::int32_t number);
    // An error whose source supplies its own description (database engine,
    // HTTP component, ...).
    RuntimeError(std::int32_t number, std::string description);

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

  private:
    std::int32_t number_;
    std::string description_;
};

[[noreturn]] void raise(std::int32_t number);
[[noreturn]] void raise(std::int32_t number, std::string description);

// Maps an errno value from a failed file operation onto the runtime's file
// error numbers (53, 76, 70, 61, 75, ...).
std::int32_t fileErrorNumber(int errnoValue);

}  // namespace rt
