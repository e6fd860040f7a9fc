// Tests that the output does not depend on how reads and writes are split, and that every I/O failure is caught.
#include "conversion/convert_export.h"
#include "scripted_io.h"

#include <gtest/gtest.h>
