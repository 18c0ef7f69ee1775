/* Checks a virtual machine of several hosts with nothing but PVM itself:
 *
 *   host_probe SELF HOST1 HOST2 ... HOSTN
 *
 * The probe must run on the host named SELF, and the machine's configuration must list
 * exactly HOST1 ... HOSTN in that order. It then starts one copy of itself on every host,
 * named as PvmTaskHost, and each copy answers with the name its own system gives it
 * (gethostname), so a task that lands on the wrong host, or a host that is not the
 * machine it claims to be, shows up as a mismatch. Exit status 0 when everything agrees.
 *
 * Started by another task (no arguments, a parent), it only answers that parent with its
 * host's name, which makes it the worker of the spawning checks as well. */
#define _POSIX_C_SOURCE 200809L  /* gethostname */
#include <pvm3.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "probe_answer.h"

enum { name_size = probe_name_size, answer_tag = probe_answer_tag, max_probe_hosts = 64 };

static int answer_parent(void) {
  char name[name_size] = "";
  gethostname(name, sizeof name - 1);
  int len = (int)strlen(name);
  pvm_initsend(PvmDataDefault);
  pvm_pkint(&len, 1, 1);
  pvm_pkbyte(name, len, 1);
  pvm_send(pvm_parent(), answer_tag);
  pvm_exit();
  return 0;
}

static int same_config(int argc, char** argv, int nhost, const struct pvmhostinfo* hosts) {
  int ok = nhost == argc - 2;
  if (!ok) fprintf(stderr, "host_probe: the machine has %d hosts, expected %d\n", nhost, argc - 2);
  for (int i = 0; ok && i < nhost; i++) {
    if (strcmp(hosts[i].hi_name, argv[i + 2]) != 0) {
      fprintf(stderr, "host_probe: host %d of the configuration is %s, expected %s\n", i + 1,
              hosts[i].hi_name, argv[i + 2]);
      ok = 0;
    }
  }
  return ok;
}

/* One task per host; then every answer must name the host its task was started on. */
static int spawn_and_compare(int nhost, struct pvmhostinfo* hosts) {
  int tids[max_probe_hosts];
  int ok = 1;
  if (nhost > max_probe_hosts) {
    fprintf(stderr, "host_probe: %d hosts, more than the %d it can follow\n", nhost, max_probe_hosts);
    return 0;
  }
  for (int i = 0; i < nhost; i++) {
    int started = pvm_spawn("host_probe", NULL, PvmTaskHost, hosts[i].hi_name, 1, &tids[i]);
    if (started != 1) {
      fprintf(stderr, "host_probe: no task started on %s (code %d)\n", hosts[i].hi_name, tids[i]);
      return 0;
    }
  }
  for (int answered = 0; answered < nhost; answered++) {
    int buf = pvm_recv(-1, answer_tag);
    int bytes = 0, tag = 0, from = 0, len = 0;
    char name[name_size] = "";
    pvm_bufinfo(buf, &bytes, &tag, &from);
    pvm_upkint(&len, 1, 1);
    if (len < 0 || len >= name_size) return 0;
    pvm_upkbyte(name, len, 1);
    int i = 0;
    while (i < nhost && tids[i] != from) i++;
    if (i == nhost) {
      fprintf(stderr, "host_probe: an answer from t%x, which was never started\n", from);
      return 0;
    }
    printf("task t%x started on %s runs on %s\n", from, hosts[i].hi_name, name);
    if (strcmp(name, hosts[i].hi_name) != 0 || pvm_tidtohost(from) != hosts[i].hi_tid) ok = 0;
  }
  return ok;
}

int main(int argc, char** argv) {
  if (pvm_mytid() < 0) return 2;
  if (pvm_parent() > 0) return answer_parent();
  if (argc < 3) {
    fprintf(stderr, "usage: host_probe SELF HOST1 [HOST2 ...]\n");
    pvm_exit();
    return 2;
  }

  char self[name_size] = "";
  gethostname(self, sizeof self - 1);
  int ok = strcmp(self, argv[1]) == 0;
  if (!ok) fprintf(stderr, "host_probe: running on %s, expected %s\n", self, argv[1]);

  int nhost = 0, narch = 0;
  struct pvmhostinfo* hosts = NULL;
  pvm_config(&nhost, &narch, &hosts);
  ok = ok && same_config(argc, argv, nhost, hosts) && spawn_and_compare(nhost, hosts);
  pvm_exit();
  if (!ok) fprintf(stderr, "host_probe: the virtual machine is not what it should be\n");
  return ok ? 0 : 1;
}
