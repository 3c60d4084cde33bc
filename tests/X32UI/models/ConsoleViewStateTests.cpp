#include "X32UI/models/ConsoleViewState.h"

#include <gtest/gtest.h>
