// The class library: everything the components and programs build on.
#pragma once

#include "platform/vcl/backend.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/components.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/streaming.h"
