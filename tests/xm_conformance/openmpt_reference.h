// openmpt_reference.h -- libopenmpt set up as the reference our engine is
// compared with: linear interpolation, full stereo separation, unity gain and
// its default volume ramping, so that what differs is the replay, not the mix.
#pragma once

#include <libopenmpt/libopenmpt.hpp>

inline void openmpt_reference_settings(openmpt::module& module) {
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
    module.set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL, 0);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 3);
}
