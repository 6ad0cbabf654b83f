// Compiled with the include folders of one folder library alone (korvel_add_layer_probes):
// whether it builds shows whether that folder may include KORVEL_PROBE_HEADER.
#include KORVEL_PROBE_HEADER
