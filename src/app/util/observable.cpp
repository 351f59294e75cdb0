#include "app/util/observable.h"
