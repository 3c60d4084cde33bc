#include "X32UI/views/ChannelStripView.h"

#include <gtest/gtest.h>
