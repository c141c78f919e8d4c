#pragma once

// Puts a property's stored value back when a body that lent the property to a command ends,
// on every way out, a failure included.

#include "classic/property_cell.hpp"

namespace vestra {

template <class T>
class CellRestore {
  public:
    explicit CellRestore(PropertyCell<T>& cell) : cell_(cell), kept_(cell.current()) {}
    ~CellRestore() { cell_.set(kept_); }

    CellRestore(const CellRestore&) = delete;
    CellRestore& operator=(const CellRestore&) = delete;

  private:
    PropertyCell<T>& cell_;
    T kept_;
};

}  // namespace vestra
