! The master side for optimisers written in Fortran: `use evalfarm`.
!
! subfort is the evaluation routine: one call per generation with the caller's candidates
! (temperature row at listin(2k-1), density row at listin(2k)); fitness and figure number
! come back at plistout(2k-1) and plistout(2k). The arrays may be of any size; the routine
! reads and writes up to max_reals of them. Standard output, fort.10 and fort.1 get
! exactly what the master program writes.
!
! Before the first generation: evalfarm_set(name, value) for any option of master --help,
! named without its dashes, with a text, an integer or a logical value:
!
!   call evalfarm_set("job-timeout", 60)
!   call evalfarm_set("respawn", .true.)
!   call evalfarm_set("journal", "run.journal")
!   call evalfarm_set("workers", nworkers, stat=ierr, errmsg=message)
!
! and evalfarm_set_pool, evalfarm_set_tables, evalfarm_set_route. A refused setting writes
! the master's refusal on standard error and stops the program with status 2; with stat=
! present the call returns instead, stat holding 2 (0 when taken), errmsg (if present) the
! refusal, and the farm as it was. A caller that stops before generation maxgen calls
! evalfarm_close; the last generation closes the farm by itself; evalfarm_open begins the
! next farm in the same program. A fatal condition writes its line and stops the program
! with status 1, as the master does.
#include "evalfarm_limits.h"

module evalfarm
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t
  implicit none
  private

  integer, parameter, public :: max_reals = EVALFARM_MAX_REALS
  integer, parameter, public :: max_population = EVALFARM_MAX_POPULATION
  integer, parameter, public :: route_daemon = EVALFARM_ROUTE_DAEMON
  integer, parameter, public :: route_direct = EVALFARM_ROUTE_DIRECT

  public :: subfort, evalfarm_set, evalfarm_set_pool, evalfarm_set_tables, evalfarm_set_route, evalfarm_close, &
            evalfarm_open

  interface evalfarm_set
    module procedure set_text, set_integer, set_logical
  end interface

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

    function c_open() result(status) bind(C, name="evalfarm_open")
      import :: c_int32_t
      integer(c_int32_t) :: status
    end function

    function c_set(name, name_len, value, value_len) result(status) bind(C, name="evalfarm_set")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: name(*), value(*)
      integer(c_int32_t), value :: name_len, value_len
      integer(c_int32_t) :: status
    end function

    subroutine c_return_on_stop(on) bind(C, name="evalfarm_return_on_stop")
      import :: c_int32_t
      integer(c_int32_t), value :: on
    end subroutine

    function c_stop_line(out, out_len) result(length) bind(C, name="evalfarm_stop_line")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(out) :: out(*)
      integer(c_int32_t), value :: out_len
      integer(c_int32_t) :: length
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

  subroutine evalfarm_open()
    integer(c_int32_t) :: status
    status = c_open()
  end subroutine

  ! A refusal returns only to a caller that gives stat: for the time of the call, the
  ! library returns its statuses instead of ending the program.
  subroutine set_text(name, value, stat, errmsg)
    character(len=*), intent(in) :: name, value
    integer, intent(out), optional :: stat
    character(len=*), intent(inout), optional :: errmsg
    integer(c_int32_t) :: status, length
    if (present(stat)) call c_return_on_stop(1_c_int32_t)
    status = c_set(name, len(name, c_int32_t), value, len(value, c_int32_t))
    if (.not. present(stat)) return
    call c_return_on_stop(0_c_int32_t)
    stat = int(status)
    if (status /= 0 .and. present(errmsg)) length = c_stop_line(errmsg, len(errmsg, c_int32_t))
  end subroutine

  subroutine set_integer(name, value, stat, errmsg)
    character(len=*), intent(in) :: name
    integer, intent(in) :: value
    integer, intent(out), optional :: stat
    character(len=*), intent(inout), optional :: errmsg
    character(len=12) :: text
    write (text, '(i0)') value
    call set_text(name, trim(text), stat, errmsg)
  end subroutine

  subroutine set_logical(name, value, stat, errmsg)
    character(len=*), intent(in) :: name
    logical, intent(in) :: value
    integer, intent(out), optional :: stat
    character(len=*), intent(inout), optional :: errmsg
    if (value) then
      call set_text(name, "true", stat, errmsg)
    else
      call set_text(name, "false", stat, errmsg)
    end if
  end subroutine

end module evalfarm
