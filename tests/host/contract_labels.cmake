# Read by CTest after the discovered host tests: the contract's cases, listed by their discovery
# in `contract_cases`, are host tests and contract tests.
if(contract_cases)
    set_tests_properties(${contract_cases} PROPERTIES LABELS "host;contract")
endif()
