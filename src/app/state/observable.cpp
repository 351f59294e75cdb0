#include "app/state/observable.h"
