#include "runtime_error.h"

#include <cerrno>
#include <utility>

namespace rt {

std::string standardDescription(std::int32_t number) {
    switch (number) {
        case 3:
            return "Return without GoSub";
        case 5:
            return "Invalid procedure call or argument";
        case 6:
            return "Overflow";
        case 7:
            return "Out of memory";
        case 9:
            return "Subscript out of range";
        case 11:
            return "Division by zero";
        case 13:
            return "Type mismatch";
        case 28:
            return "Out of stack space";
        case 35:
            return "Sub or Function not defined";
        case 48:
            return "Error in loading DLL";
        case 51:
            return "Internal error";
        case 52:
            return "Bad file name or number";
        case 53:
            return "File not found";
        case 54:
            return "Bad file mode";
        case 55:
            return "File already open";
        case 57:
            return "Device I/O error";
        case 58:
            return "File already exists";
        case 61:
            return "Disk full";
        case 62:
            return "Input past end of file";
        case 67:
            return "Too many files";
        case 68:
            return "Device unavailable";
        case 70:
            return "Permission denied";
        case 71:
            return "Disk not ready";
        case 75:
            return "Path/File access error";
        case 76:
            return "Path not found";
        case 91:
            return "Object variable or With block variable not set";
        case 94:
            return "Invalid use of Null";
        case 429:
            return "ActiveX component can't create object";
        case 438:
            return "Object doesn't support this property or method";
        default:
            return "Application-defined or object-defined error";
    }
}

RuntimeError::RuntimeError(std::int32_t number)
    : RuntimeError(number, standardDescription(number)) {}

RuntimeError::RuntimeError(std::int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

void raise(std::int32_t number) {
    throw RuntimeError(number);
}

void raise(std::int32_t number, std::string description) {
    throw RuntimeError(number, std::move(description));
}

std::int32_t fileErrorNumber(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return kPermissionDenied;
        case ENOSPC:
#ifdef EDQUOT  // not in every C library (Windows has no quotas by errno)
        case EDQUOT:
#endif
            return kDiskFull;
        case EIO:
            return kDeviceIoError;
        case ENAMETOOLONG:
            return kBadFileNameOrNumber;
        case EMFILE:
        case ENFILE:
            return 67;
        default:
            return kPathFileAccessError;
    }
}

}  // namespace rt
