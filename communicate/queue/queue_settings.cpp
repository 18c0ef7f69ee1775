/*
 * Keeps the settings in force and an optional job namer as file-scope state. Each setter replaces
 * the previous value whole.
 */
#include "communicate/queue/queue_settings.hpp"

namespace communicate {

namespace {

queue_settings in_force;
job_namer namer = nullptr;

}  // namespace

void set_queue_settings(const queue_settings& settings) { in_force = settings; }

const queue_settings& get_queue_settings() { return in_force; }

void set_job_namer(job_namer replacement) { namer = replacement; }

// With no namer, job 7 is named "job 7". Passing nullptr to set_job_namer restores that.
std::string job_name(std::int32_t job) { return namer != nullptr ? namer(job) : "job " + std::to_string(job); }

}  // namespace communicate
