// computation_arrays.cpp - the one instance of the computation's arrays.
#include "base/computation_arrays.h"

ComputationArrays computation;
