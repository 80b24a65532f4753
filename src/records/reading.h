#pragma once

#include "core/json_record.h"
#include "core/result.h"

namespace quesk::records {

// Reads one T where the reader stands, for callers that read a record inside a
// larger text of their own: the failure comes back with the position reached.
template <class T>
Result<T> read_at(json::TextReader& reader) {
  try {
    T value{};
    json::Codec<T>::read(reader, value);
    return value;
  } catch (const json::ReadError& error) {
    return Error{error.message + reader.position()};
  }
}

}  // namespace quesk::records
