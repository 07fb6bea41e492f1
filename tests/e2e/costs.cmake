# The expected run times of the end-to-end scripts (seconds, one run of the whole suite with
# three test jobs, 2026-12-17), read at the configure step (CMakeLists.txt here): each is its
# run's COST, so that CTest starts the long runs first and the others among the unit tests'
# batches, whose processor work fills what a run spends waiting for the program and its X
# server. A script missing here costs 30. Once CTest has timed a run its own figures take
# over; the figures only order the runs and need not be exact (docs/performance.md).
set(ormex_e2e_costs
  align_prefs 19
  alignment_energy_panel 10
  alignment_rename 10
  alignment_window 20
  build_add_residue_density 18
  build_fit_peptides 19
  cavity_window_scroll 8
  chooser_typed_names 20
  colour_prefs_and_scale 16
  desktop_module_damaged 1
  display_stereo 22
  electrostatics 44
  energy_minimise 13
  files_open_save 11
  fit_explore_domains 20
  fit_structural 22
  fit_superpose 15
  frame_startup 11
  front_after_chooser 12
  help_example 19
  import_structure 11
  labels_solid 18
  ligand_search_cancel 10
  ligand_superpose 15
  long_message 3
  long_path_refused 25
  loop_list_without_topology 22
  loop_tool 33
  maps_open_window 18
  matrix_records 13
  modelling_server 26
  models_and_merge 12
  motif_search 27
  mutation_strip 27
  pick_measure 25
  pictures 21
  potential_hostile_files 14
  prefs_return_from_menu 48
  progress_over_view 90
  question_cancel 8
  quit_during_loop_build 25
  quit_during_surface 12
  quit_from_menu 8
  quit_on_signal 13
  ramachandran_placement 11
  raw_sequence_model 27
  remote_jobs 30
  residue_building 29
  residue_transfer 23
  ribbon_labels 13
  ribbons_ramachandran 27
  rotolib_cut_desktop 2
  save_sequence_fasta 9
  script_colour 12
  script_menus 13
  script_modelling 39
  script_window_again 12
  select_colour_menus 19
  sequences_compounds 16
  side_windows 31
  sidechain_tools 31
  splash_windows_drawn 9
  structure_editing 25
  surface_potential_file 56
  surface_window 18
  text_window_hostile_lists 18
  text_windows 69
  three_point_fit 19
  tools_phi_psi 23
  unsaved_layers 42
  view_expose 19
  view_rotate 12
  view_saved_again 18
  view_under_dialogs 21
  window_manager 19
  window_placement 43
  windows_and_choosers 30
)
