! The master side for optimisers written in Fortran: `use evalfarm`.
!
! subfort is the evaluation routine: one call per generation with the caller's candidates
! (temperature row at listin(2k-1), density row at listin(2k)); fitness and figure number
! come back at plistout(2k-1) and plistout(2k). The arrays may be of any size; the routine
! reads and writes up to max_reals of them. Standard output, fort.10 and fort.1 get
! exactly what the master program writes.
!
! Before the first generation: evalfarm_set_pool, evalfarm_set_tables, evalfarm_set_route.
! A caller that stops before generation maxgen calls evalfarm_close. A fatal condition
! writes its line and stops the program with status 1, as the master does.
#include "evalfarm_limits.h"

module evalfarm
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t
  implicit none
  private

  integer, parameter, public :: max_reals = EVALFARM_MAX_REALS
  integer, parameter, public :: max_population = EVALFARM_MAX_POPULATION
  integer, parameter, public :: route_daemon = EVALFARM_ROUTE_DAEMON
  integer, parameter, public :: route_direct = EVALFARM_ROUTE_DIRECT

  public :: subfort, evalfarm_set_pool, evalfarm_set_tables, evalfarm_set_route, evalfarm_close

  interface
    function c_set_pool(program, program_len, workers, start_rotation, rotation) result(status) &
        bind(C, name="evalfarm_set_pool")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: program(*)
      integer(c_int32_t), value :: program_len, workers, start_rotation, rotation
      integer(c_int32_t) :: status
    end function

    function c_set_tables(density, density_len, temperature, temperature_len) result(status) &
        bind(C, name="evalfarm_set_tables")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: density(*), temperature(*)
      integer(c_int32_t), value :: density_len, temperature_len
      integer(c_int32_t) :: status
    end function

    function c_set_route(route) result(status) bind(C, name="evalfarm_set_route")
      import :: c_int32_t
      integer(c_int32_t), value :: route
      integer(c_int32_t) :: status
    end function

    function c_subfort(maxgen, ipopsize, listin, listin_room, plistout, plistout_room) result(status) &
        bind(C, name="evalfarm_subfort")
      import :: c_double, c_int32_t
      integer(c_int32_t), value :: maxgen, ipopsize, listin_room, plistout_room
      real(c_double), intent(in) :: listin(*)
      real(c_double), intent(inout) :: plistout(*)
      integer(c_int32_t) :: status
    end function

    function c_close() result(status) bind(C, name="evalfarm_close")
      import :: c_int32_t
      integer(c_int32_t) :: status
    end function
  end interface

contains

  ! Every fatal condition ends the program inside the library, so a status is always 0.

  subroutine subfort(maxgen, ipopsize, listin, plistout)
    integer, intent(in) :: maxgen, ipopsize
    real(c_double), intent(in), contiguous :: listin(:)
    real(c_double), intent(inout), contiguous :: plistout(:)
    integer(c_int32_t) :: status
    status = c_subfort(int(maxgen, c_int32_t), int(ipopsize, c_int32_t), listin, &
                       int(size(listin), c_int32_t), plistout, int(size(plistout), c_int32_t))
  end subroutine

  subroutine evalfarm_set_pool(program, workers, start_rotation, rotation)
    character(len=*), intent(in) :: program
    integer, intent(in) :: workers, start_rotation, rotation
    integer(c_int32_t) :: status
    status = c_set_pool(program, len(program, c_int32_t), int(workers, c_int32_t), &
                        int(start_rotation, c_int32_t), int(rotation, c_int32_t))
  end subroutine

  subroutine evalfarm_set_tables(density, temperature)
    character(len=*), intent(in) :: density, temperature
    integer(c_int32_t) :: status
    status = c_set_tables(density, len(density, c_int32_t), temperature, len(temperature, c_int32_t))
  end subroutine

  subroutine evalfarm_set_route(route)
    integer, intent(in) :: route
    integer(c_int32_t) :: status
    status = c_set_route(int(route, c_int32_t))
  end subroutine

  subroutine evalfarm_close()
    integer(c_int32_t) :: status
    status = c_close()
  end subroutine

end module evalfarm
