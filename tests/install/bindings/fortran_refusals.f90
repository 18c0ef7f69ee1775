! A Fortran program that asks the module for something that would reach outside its
! argument, case by case (first argument). Started directly by bindings_vm_test, not
! spawned: it prints its task identifier, and the unpacking cases then take one message
! from any task. The module must refuse and stop it with status 1; a call that is let
! through ends here with "not refused" and status 0.
program fortran_refusals
  use, intrinsic :: iso_c_binding, only: c_double, c_int32_t
  use, intrinsic :: iso_fortran_env, only: output_unit
  use communicate
  implicit none

  character(len=32) :: refusal
  integer(c_int32_t) :: ints(10), n
  real(c_double) :: reals(5)
  character(len=4) :: text

  ints = 0
  reals = 0.0_c_double
  text = 'abcd'
  call get_command_argument(1, refusal)
  call myinit('fortran_refusals', 'bindings_test', 'FARM_LOGDIR')
  print '(i0)', get_mytid()
  flush (output_unit)

  select case (trim(refusal))
  case ('upk_in')          ! room 3, count 4
    call recv(20)
    call upk_in(ints(4:6), n)
  case ('upk_in_section')  ! every fourth of ten: room 3, count 4
    call recv(20)
    call upk_in(ints(1:10:4), n)
  case ('upk_rn')          ! room 2, count 3
    call recv(20)
    call upk_rn(reals(2:3), n)
  case ('upk_cn')          ! two characters of a text, count 3
    call recv(20)
    call upk_cn(text(2:3), n)
  case ('pk_in')           ! three elements, count 4
    call pk_in(ints(1:3), 4)
  case ('pk_in_stride')    ! elements 1, 4, 7 of five
    call pk_in(ints(1:5), 3, 3)
  case ('pk_cn')           ! characters 1 and 4 of three
    call pk_cn('abc', 2, 3)
  case default
    print '(a)', 'unknown case ' // trim(refusal)
    call comm_stop(2)
  end select

  print '(a)', 'not refused'
  call comm_stop(0)
end program fortran_refusals
