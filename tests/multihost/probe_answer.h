/* The answer a probe task sends its parent: the length of its host's name (one int),
 * then the name's bytes, on this tag. Shared by the probes in C and C++. */
#ifndef MULTIHOST_PROBE_ANSWER_H
#define MULTIHOST_PROBE_ANSWER_H

enum { probe_answer_tag = 7301, probe_name_size = 256 };

#endif
