// Stand-in for the Java platform's networking trace switch, until the Java
// platform is built: on when the environment setting "KVM-tracenetworking"
// is "1" or the device property "tracenetworking" is true.
#pragma once

int socket_trace_flag_get();
