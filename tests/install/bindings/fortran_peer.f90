! A worker written against the Fortran module, spawned by bindings_vm_test. It learns its
! index from the task list like any worker, then plays the scenario named by its first
! argument and reports what it saw to its parent with the module's own packers.
program fortran_peer
  use, intrinsic :: iso_c_binding, only: c_double, c_int32_t
  use communicate
  implicit none

  character(len=name_width), parameter :: exec = 'fortran_peer'
  character(len=name_width), parameter :: parent = 'bindings_test'
  character(len=env_width), parameter :: log_dir_variable = 'FARM_LOGDIR'
  character(len=32) :: scenario

  call get_command_argument(1, scenario)
  call myinit(exec, parent, log_dir_variable)
  call x_rtids_p(1, exec)

  select case (trim(scenario))
  case ('accessors')
    call accessors()
  case ('packers')
    call packers()
  case ('unpackers')
    call unpackers()
  case ('receives')
    call receives()
  case ('conversation')
    call conversation()
  case default
    call comm_log_line('unknown scenario ' // trim(scenario))
    call comm_stop(2)
  end select

  call comm_log_line('peer done')
  call comm_leave_vm()
  call comm_stop(0)

contains

  ! Names are given blank-padded to 30 and trimmed; both must find the same entry.
  subroutine accessors()
    call pk_i1(get_me())
    call pk_i1(get_mytid())
    call pk_cn(get_cmytid(), tid_text_width)
    call pk_i1(get_nproc('fortran_peer'))
    call pk_i1(get_nproc(parent))
    call pk_cn(dir('  /tmp/logs/  ', '  vx_std42'), path_width)
    call destin(10, parent)
  end subroutine

  subroutine packers()
    integer(c_int32_t) :: a(10), j
    real(c_double) :: r(2)
    a = [(j, j = 1, 10)]
    r = [0.25_c_double, -1.5_c_double]
    call pk_i1(7)
    call pk_r1(2.5_c_double)
    call pk_c1('xyz')
    call pk_in(a, 3, 2)
    call pk_in(a(2:10:2), 3)
    call pk_rn(r, 2)
    call pk_rn(r(2:1:-1), 2)
    call pk_cn('abcdef', 3, 2)
    call destin(11, parent, 0)
  end subroutine

  subroutine unpackers()
    integer(c_int32_t) :: b(9), n_ints, n_reals, n_chars, k
    real(c_double) :: s(4), x
    character(len=6) :: c6
    character(len=3) :: c3
    b = -1
    s = -1.0_c_double
    c6 = 'abcdef'
    c3 = 'xyz'
    call recv(12, parent)
    call upk_in(b(1:9:4), n_ints)
    call upk_rn(s(4:1:-1), n_reals)
    call upk_cn(c6, n_chars)
    call upk_c1(c3)
    call upk_i1(k)
    call upk_r1(x)
    call pk_in(b, 9)
    call pk_i1(n_ints)
    call pk_rn(s, 4)
    call pk_i1(n_reals)
    call pk_cn(c6, 6)
    call pk_i1(n_chars)
    call pk_cn(c3, 3)
    call pk_i1(k)
    call pk_r1(x)
    call destin(13, parent)
  end subroutine

  ! Two messages wait on tag 14; the first receive names no program and must take neither.
  subroutine receives()
    integer(c_int32_t) :: first, second
    call recv(14, ip=0)
    call recv(14, parent, 0)
    call upk_i1(first)
    call recv(14)
    call upk_i1(second)
    call pk_i1(first)
    call pk_i1(second)
    call destin(15, parent)
  end subroutine

  subroutine conversation()
    integer(c_int32_t) :: flg, istat
    call x_rflg_p(16, flg)
    call x_riflg_p(17)
    call x_siflg_p(17)
    call pk_i1(flg)
    call destin(18, parent)

    call x_rdat_p(2, istat)
    r8_frm_c(1:rcv_p) = 2 * r8_frm_p(1:rcv_p)
    r8_frm_c(rcv_p + 1) = real(istat, c_double)
    snd_p = rcv_p + 1
    call x_sdat_p(2)

    call x_rdat_p(2, istat)  ! the stop notice
    call pk_i1(istat)
    call pk_i1(rcv_p)
    call destin(19, parent)
  end subroutine

end program fortran_peer
