#include "support/recording_messenger.h"
