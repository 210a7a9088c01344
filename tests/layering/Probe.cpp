// Compiled only by the layering check: includes the one header the check names.
#include PROBE_HEADER
