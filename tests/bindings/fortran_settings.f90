! Settings by name from Fortran, on the sample tables with vx: a refused value returned
! through stat and errmsg with the master's own line, the farm unchanged after it; an
! integer, a logical and a text reaching the run (the pool's size in the log, the jobs
! record); then a second farm in the same program, reusing a result.
program fortran_settings
  use evalfarm, only: subfort, evalfarm_set, evalfarm_open, max_reals
  implicit none
  double precision :: listin(max_reals), plistout(max_reals)
  character(len=200) :: message
  integer :: ierr, failures

  failures = 0
  message = 'untouched'
  call evalfarm_set("job-timeout", 0, stat=ierr, errmsg=message)
  call expect(ierr == 2, "a job timeout of 0 taken")
  call expect(message == 'master: --job-timeout: expects a whole number from 1 to 2147483647, not "0". ' // &
              'Run master --help for the options.', "the refusal's line: " // trim(message))
  message = 'untouched'
  call evalfarm_set("workers", 2, stat=ierr, errmsg=message)
  call expect(ierr == 0 .and. message == 'untouched', "two workers refused")
  call evalfarm_set("respawn", .true.)
  call evalfarm_set("jobs", "jobs.jsonl")

  listin = 0d0
  listin(1:6) = [1d0, 1d0, 1d0, 2d0, 2d0, 3d0]
  call subfort(1, 3, listin, plistout)
  call expect(count_lines("fort.1", "prmhost(1)=") == 2, "the pool was not of two workers")
  call expect(count_lines("jobs.jsonl", '"event":"evaluation"') == 3, "the jobs record lacks the evaluations")

  ! The second farm evaluates one input twice: with reuse of results, once.
  call evalfarm_open()
  call evalfarm_set("workers", 1)
  call evalfarm_set("reuse-results", .true.)
  call evalfarm_set("order", "longest-first")
  listin(1:4) = [1d0, 1d0, 1d0, 1d0]
  call subfort(1, 2, listin, plistout)
  call expect(count_lines("fort.1", "prmhost(1)=") == 1, "the second farm's pool was not its own")
  call expect(count_lines("fort.1", "results reused=           1 evaluated=           1") == 1, &
              "the second candidate was not the first's result reused")
  call expect(all(transfer(plistout(1:2), [0_8]) == transfer(plistout(3:4), [0_8])), &
              "the reused result differs from the evaluated one, bit for bit")
  if (failures > 0) stop 1
  print '(a)', 'fortran_settings: settings by name reached both farms'

contains

  subroutine expect(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    if (.not. condition) then
      write (0, '(2a)') 'fortran_settings: ', what
      failures = failures + 1
    end if
  end subroutine

  integer function count_lines(path, text)
    character(len=*), intent(in) :: path, text
    character(len=1000) :: line
    integer :: unit, ios
    count_lines = 0
    open (newunit=unit, file=path, status='old', action='read', iostat=ios)
    if (ios /= 0) return
    do
      read (unit, '(a)', iostat=ios) line
      if (ios /= 0) exit
      if (index(line, text) > 0) count_lines = count_lines + 1
    end do
    close (unit)
  end function

end program fortran_settings
