! vx in Fortran: the example worker program, the same worker as examples/vx/vx.cpp
! written against the Fortran module `communicate`, and a template for a worker of your
! own in Fortran.
!
! The master spawns it, tells it the task list of the pool (from which it learns its own
! index), and then sends it one parameter vector at a time: 20 reals, ten temperatures
! interleaved with ten densities (T1, N1, T2, N2, ..., T10, N10). For every vector it
! answers two reals, the fitness first and the figure number second. The stop notice
! ends it. Everything but evaluate is what every worker does; replace evaluate with
! your own computation.
!
! The log file goes to the directory named by the environment variable FARM_LOGDIR
! (created when missing). Without it the worker stops at once with one line in fort.99
! of its working directory.
program vx
  use, intrinsic :: iso_c_binding, only: c_double, c_int32_t
  use communicate
  implicit none

  character(len=name_width), parameter :: program_name = 'vx'   ! as the master spawns it
  character(len=name_width), parameter :: parent = 'master'     ! the program that spawned it
  character(len=env_width), parameter :: log_dir_variable = 'FARM_LOGDIR'
  integer(c_int32_t), parameter :: task_list_tag = 1
  integer(c_int32_t), parameter :: work_tag = 2   ! vectors in, results out, the stop notice

  integer(c_int32_t) :: istat
  real(c_double) :: fitness, figure

  call myinit(program_name, parent, log_dir_variable)
  call x_rtids_p(task_list_tag, program_name)

  do
    call x_rdat_p(work_tag, istat)
    if (istat == 0) exit   ! the stop notice: no more vectors
    call evaluate(r8_frm_p(1:rcv_p), fitness, figure)
    r8_frm_c(1) = fitness
    r8_frm_c(2) = figure
    snd_p = 2
    call x_sdat_p(work_tag)   ! exactly one answer per vector
  end do

  call comm_leave_vm()
  call comm_stop(0_c_int32_t)

contains

  ! log10 that stays finite for values that are zero or negative.
  pure real(c_double) function log10_of(value)
    real(c_double), intent(in) :: value
    if (value < tiny(value)) then
      log10_of = log10(tiny(value))
    else
      log10_of = log10(value)
    end if
  end function

  ! A cheap stand-in for a real model. It scores how closely the temperatures follow the
  ! densities along the line log10(T) = 4 + log10(N) / 2, over the pairs (T_k, N_k):
  !
  !   d_k     = log10(T_k) - 4 - log10(N_k) / 2
  !   fitness = 1 - mean of d_k**2              (1 at best; negative for a poor fit)
  !   figure  = sum of (log10(T_k) - 4) * log10(N_k)
  !
  ! The same sums in the same order as the C++ vx, so both give the same digits. A
  ! vector of fewer than two reals scores 0 and 0.
  pure subroutine evaluate(vector, fitness, figure)
    real(c_double), intent(in) :: vector(:)
    real(c_double), intent(out) :: fitness, figure
    integer :: pairs, k
    real(c_double) :: log_t, log_n, deviation, squared_deviation

    pairs = size(vector) / 2
    fitness = 0.0_c_double
    figure = 0.0_c_double
    if (pairs == 0) return
    squared_deviation = 0.0_c_double
    do k = 1, pairs
      log_t = log10_of(vector(2 * k - 1))
      log_n = log10_of(vector(2 * k))
      deviation = log_t - 4.0_c_double - log_n / 2.0_c_double
      squared_deviation = squared_deviation + deviation * deviation
      figure = figure + (log_t - 4.0_c_double) * log_n
    end do
    fitness = 1.0_c_double - squared_deviation / real(pairs, c_double)
  end subroutine

end program vx
