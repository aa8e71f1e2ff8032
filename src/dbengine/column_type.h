#pragma once
// The kind of a column as its declared type tells it, and how a value written
// into the column is converted and checked the way the Jet engine would.

#include <string>

#include "dbengine.h"

namespace dbengine {

struct ColumnType {
    enum Kind { Any, Text, Int16, Int32, Boolean, Single, Double } kind = Any;
    int textLimit = 0;  // characters; 0 = no limit
};

// From an SQL declared type: TEXT(50), SMALLINT, INTEGER, SINGLE, DOUBLE, ...
ColumnType columnTypeFromDeclared(const std::string& declared);

// The value as the column stores it. Raises 3421 for a value that does not
// convert, 6 for a number out of the column's range and 3163 for a text
// longer than the column holds.
Value valueForColumn(const ColumnType& type, const Value& value, const std::string& column);

}  // namespace dbengine
