// Tests of reading the export as text and writing under the CR LF rule.
#include "conversion/line_reader.h"
#include "conversion/line_writer.h"
#include "scripted_io.h"

#include <gtest/gtest.h>
